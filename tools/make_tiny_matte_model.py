#!/usr/bin/python3
"""Writes ONNX matting graphs for the segment helper's tests and bench.

Without options: the tiny test model (tests/fixtures/models/tiny_matte.onnx by
default). Input "input" 1x3xHxW RGB in [-1, 1]; output "output" 1x1xHxW alpha,
a 1x1 convolution with the weights (8, -16, 8) followed by a sigmoid, so a
green pixel gives alpha 0 and a red one alpha 1.

With --speed: a graph of about the size and shape of a MobileNetV2 matting
network (inverted residual blocks down to 1/32, a decoder of upsamplings back
to full size) with random weights, for bench/segment_helper. Its output means
nothing; only its cost counts.

Uses Debian's python3-onnx. OpenCV 4.6's ONNX reader needs kernel_shape on
every Conv and an explicit coordinate_transformation_mode on Resize, and
reads no Clip with its bounds as inputs (ReLU stands in for ReLU6).
"""
import argparse
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 11


class Graph:
    def __init__(self, seed):
        self.nodes = []
        self.weights = []
        self.count = 0
        self.random = np.random.default_rng(seed)

    def name(self, kind):
        self.count += 1
        return "%s_%d" % (kind, self.count)

    def constant(self, kind, array):
        name = self.name(kind)
        self.weights.append(numpy_helper.from_array(np.asarray(array), name))
        return name

    def conv(self, x, cin, cout, kernel=1, stride=1, groups=1, bias=True):
        weight = self.random.normal(
            0, np.sqrt(2.0 / (kernel * kernel * cin / groups)),
            (cout, cin // groups, kernel, kernel)).astype(np.float32)
        inputs = [x, self.constant("w", weight)]
        if bias:
            inputs.append(self.constant("b", np.zeros(cout, np.float32)))
        out = self.name("conv")
        pad = kernel // 2
        self.nodes.append(helper.make_node(
            "Conv", inputs, [out], kernel_shape=[kernel, kernel], strides=[stride, stride],
            pads=[pad, pad, pad, pad], group=groups))
        return out

    def unary(self, op, x):
        out = self.name(op.lower())
        self.nodes.append(helper.make_node(op, [x], [out]))
        return out

    def relu6(self, x):
        # A plain ReLU: OpenCV 4.6 reads Clip only with the min and max of
        # opset 6 as attributes, and the cost is the same.
        return self.unary("Relu", x)

    def add(self, a, b):
        out = self.name("add")
        self.nodes.append(helper.make_node("Add", [a, b], [out]))
        return out

    def upsample2(self, x):
        out = self.name("resize")
        self.nodes.append(helper.make_node(
            "Resize",
            [x, self.constant("roi", np.zeros(0, np.float32)),
             self.constant("scales", np.array([1, 1, 2, 2], np.float32))],
            [out], mode="linear", coordinate_transformation_mode="half_pixel"))
        return out

    def model(self, output, name):
        graph = helper.make_graph(
            self.nodes, name,
            [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, None, None])],
            [helper.make_tensor_value_info(output, TensorProto.FLOAT, [1, 1, None, None])],
            self.weights)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                                  producer_name="make_tiny_matte_model")
        model.ir_version = 6
        onnx.checker.check_model(model)
        return model


def tiny_model():
    g = Graph(0)
    weight = np.array([8, -16, 8], np.float32).reshape(1, 3, 1, 1)
    logits = g.name("conv")
    g.nodes.append(helper.make_node("Conv", ["input", g.constant("w", weight)], [logits],
                                    kernel_shape=[1, 1]))
    g.nodes.append(helper.make_node("Sigmoid", [logits], ["output"]))
    return g.model("output", "tiny_matte")


def speed_model():
    g = Graph(1)
    x = g.relu6(g.conv("input", 3, 32, kernel=3, stride=2))
    channels = 32
    skips = []
    # (expansion, output channels, repeats, first stride), as in MobileNetV2.
    for t, c, n, s in [(1, 16, 1, 1), (6, 24, 2, 2), (6, 32, 3, 2), (6, 64, 4, 2),
                       (6, 96, 3, 1), (6, 160, 3, 2), (6, 320, 1, 1)]:
        if s == 2:
            skips.append((x, channels))
        for i in range(n):
            stride = s if i == 0 else 1
            hidden = channels * t
            y = x if t == 1 else g.relu6(g.conv(x, channels, hidden))
            y = g.relu6(g.conv(y, hidden, hidden, kernel=3, stride=stride, groups=hidden))
            y = g.conv(y, hidden, c)
            x = g.add(x, y) if stride == 1 and channels == c else y
            channels = c
    # Decoder: up by two at a time, merging the encoder's map of that size.
    for skip, skip_channels in reversed(skips):
        x = g.upsample2(g.relu6(g.conv(x, channels, skip_channels)))
        x = g.relu6(g.conv(g.add(x, skip), skip_channels, skip_channels, kernel=3))
        channels = skip_channels
    x = g.upsample2(g.conv(x, channels, 1))
    out = g.unary("Sigmoid", x)
    g.nodes[-1].output[0] = "output"
    return g.model("output", "speed_matte")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--speed", action="store_true",
                        help="write the MobileNetV2-sized graph with random weights")
    parser.add_argument("output", nargs="?",
                        default=os.path.join(here, "..", "tests", "fixtures", "models",
                                             "tiny_matte.onnx"))
    args = parser.parse_args()
    model = speed_model() if args.speed else tiny_model()
    folder = os.path.dirname(os.path.abspath(args.output))
    os.makedirs(folder, exist_ok=True)
    temporary = args.output + ".tmp"
    onnx.save(model, temporary)
    os.replace(temporary, args.output)
    print("%s: %d bytes" % (args.output, os.path.getsize(args.output)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
